// The completion scripts of bash, zsh and fish. Each hands the words typed
// so far to the program's hidden completion request and turns its answer
// (candidates, then ":" and the directive) into the shell's own candidates,
// so the tree of commands, aliases and flags is the one of the program that
// answers, never a copy frozen into the script.

#include <cctype>
#include <ostream>

#include "cli/command.hpp"
#include "cli/completion.hpp"
#include "cli/output.hpp"

namespace velquarin::cli {
namespace {

// Directive bits, as the scripts test them: Error 1, NoSpace 2,
// NoFileComp 4, FilterFileExt 8, FilterDirs 16, KeepOrder 32.
static_assert(static_cast<unsigned>(ShellCompDirective::Error) == 1 &&
              static_cast<unsigned>(ShellCompDirective::NoSpace) == 2 &&
              static_cast<unsigned>(ShellCompDirective::NoFileComp) == 4 &&
              static_cast<unsigned>(ShellCompDirective::FilterFileExt) == 8 &&
              static_cast<unsigned>(ShellCompDirective::FilterDirs) == 16 &&
              static_cast<unsigned>(ShellCompDirective::KeepOrder) == 32);

constexpr std::string_view kBash = R"script(# bash completion for @NAME@
# Every word is completed by asking the program: @NAME@ __complete WORDS...

@FUNC@() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    # bash splits "--flag=value" at "=": join the pieces back for the program.
    local -a typed=()
    local i word joinNext=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == "=" && ${#typed[@]} -gt 0 ]]; then
            typed[-1]+="="
            joinNext=1
        elif ((joinNext)); then
            typed[-1]+=$word
            joinNext=0
        else
            typed+=("$word")
        fi
    done
    # The value of "--flag=": bash completes only the part after "=".
    if [[ $cur == "=" || ${COMP_WORDS[COMP_CWORD-1]} == "=" ]]; then
        [[ $cur == "=" ]] && cur=""
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
    fi

    local out
    out=$("${COMP_WORDS[0]}" __complete "${typed[@]}" "$cur" 2>/dev/null) || return 0
    local directive=${out##*:}
    [[ $directive =~ ^[0-9]+$ ]] || return 0
    out=${out%:*}
    COMPREPLY=()
    ((directive & 1)) && return 0

    local -a all=() matching=()
    local line
    while IFS= read -r line; do
        [[ -z $line ]] && continue
        line=${line%%$'\t'*}
        all+=("$line")
        [[ $line == "$cur"* ]] && matching+=("$line")
    done <<<"$out"

    if ((directive & 16)); then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    elif ((directive & 8)); then
        compopt -o filenames 2>/dev/null
        local file ext
        while IFS= read -r file; do
            for ext in "${all[@]}"; do
                if [[ -d $file || $file == *."$ext" ]]; then
                    COMPREPLY+=("$file")
                    break
                fi
            done
        done < <(compgen -f -- "$cur")
    elif ((${#matching[@]} > 0)); then
        COMPREPLY=("${matching[@]}")
        ((directive & 2)) && compopt -o nospace 2>/dev/null
        ((directive & 32)) && compopt -o nosort 2>/dev/null
    elif ((!(directive & 4))); then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
    return 0
}

complete -F @FUNC@ @NAME@
)script";

constexpr std::string_view kZsh = R"script(#compdef @NAME@
# zsh completion for @NAME@
# Every word is completed by asking the program: @NAME@ __complete WORDS...

@FUNC@() {
    local cur=${(Q)words[CURRENT]}
    local out
    out=$(${(Q)words[1]} __complete "${(@Q)words[2,CURRENT-1]}" "$cur" 2>/dev/null) || return 1
    local -a lines
    lines=("${(@f)out}")
    local directive=${lines[-1]#:}
    [[ $directive == <-> ]] || return 1
    lines=("${(@)lines[1,-2]}")
    ((directive & 1)) && return 1

    local -a names described
    local line name
    for line in "${lines[@]}"; do
        [[ -z $line ]] && continue
        name=${line%%$'\t'*}
        names+=("$name")
        if [[ $line == *$'\t'* ]]; then
            described+=("${name//:/\\:}:${line#*$'\t'}")
        else
            described+=("${name//:/\\:}")
        fi
    done

    if ((directive & 16)); then
        _path_files -/
    elif ((directive & 8)); then
        _files -g "*.(${(j:|:)names})"
    elif ((${#described} > 0)); then
        local -a suffix=()
        ((directive & 2)) && suffix=(-S '')
        if ((directive & 32)); then
            _describe -V -t values completion described "${suffix[@]}"
        else
            _describe -t values completion described "${suffix[@]}"
        fi
    elif ((!(directive & 4))); then
        _files
    else
        return 1
    fi
}

if [[ ${zsh_eval_context[-1]} == loadautofunc ]]; then
    @FUNC@ "$@"
else
    compdef @FUNC@ @NAME@
fi
)script";

constexpr std::string_view kFish = R"script(# fish completion for @NAME@
# Every word is completed by asking the program: @NAME@ __complete WORDS...

function @FUNC@
    set -l typed (commandline -opc)
    set -l cur (commandline -ct)
    set -l out ($typed[1] __complete $typed[2..-1] $cur 2>/dev/null)
    or return
    set -l directive (string replace -r '^:' '' -- $out[-1])
    string match -qr '^[0-9]+$' -- $directive
    or return
    set -e out[-1]
    if test (math "bitand($directive, 1)") -ne 0
        return
    end
    if test (math "bitand($directive, 16)") -ne 0
        __fish_complete_directories $cur
    else if test (math "bitand($directive, 8)") -ne 0
        set -l exts (string join '|' -- (string escape --style=regex -- $out))
        for path in (__fish_complete_path $cur)
            set -l file (string split -f1 \t -- $path)
            if string match -q -- '*/' $file; or string match -qr -- "\.($exts)\$" $file
                printf '%s\n' $path
            end
        end
    else if set -q out[1]
        printf '%s\n' $out
    else if test (math "bitand($directive, 4)") -eq 0
        __fish_complete_path $cur
    end
end

complete -c @NAME@ -e
complete -c @NAME@ -f -a '(@FUNC@)'
)script";

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The program's name as part of a shell function's name.
std::string FunctionName(const std::string& program) {
  std::string name = "__";
  for (const char c : program) name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  return name + "_complete";
}

core::Status Write(const Command& root, std::ostream& out, std::string_view script) {
  const std::string program = root.Name();
  out << ReplaceAll(ReplaceAll(std::string(script), "@FUNC@", FunctionName(program)), "@NAME@", program);
  return FlushChecked(out);
}

}  // namespace

core::Status GenBashCompletion(const Command& root, std::ostream& out) { return Write(root, out, kBash); }
core::Status GenZshCompletion(const Command& root, std::ostream& out) { return Write(root, out, kZsh); }
core::Status GenFishCompletion(const Command& root, std::ostream& out) { return Write(root, out, kFish); }

}  // namespace velquarin::cli
