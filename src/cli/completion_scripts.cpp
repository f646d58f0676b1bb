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

// Bash hands the words over still quoted, so each typed word is dequoted before it is sent. Bash
// splits "--flag=value" at "=", and the loop joins the pieces back: "get", "--name", "=", "x" are
// sent as "get" and "--name=x". A value right after "=" is completed as a file name by the script
// itself, without asking the program. If the program fails, or the text after the last ":" is not
// all digits, nothing is offered. Descriptions after a tab are dropped, and only candidates that
// begin with the current word are kept.
constexpr std::string_view kBash = R"script(# bash completion for @NAME@
# Every word is completed by asking the program: @NAME@ __complete WORDS...

# A typed word as the shell reads it, into REPLY: quotes removed, backslash
# escapes and $'...' sequences resolved. Nothing in it is expanded or run.
@FUNC@_dequote() {
    local word=$1 out="" quote="" c e digits ch code
    local -i i=0 n=${#1}
    while ((i < n)); do
        c=${word:i:1}
        i+=1
        if [[ $quote == "'" ]]; then
            if [[ $c == "'" ]]; then quote=""; else out+=$c; fi
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=""
            elif [[ $c == '\' && ${word:i:1} == [\$\`\"\\] ]]; then
                out+=${word:i:1}
                i+=1
            elif [[ $c == '\' && ${word:i:1} == $'\n' ]]; then
                i+=1
            else
                out+=$c
            fi
        elif [[ $quote == '$' ]]; then
            if [[ $c == "'" ]]; then
                quote=""
            elif [[ $c != '\' ]]; then
                out+=$c
            else
                e=${word:i:1}
                i+=1
                case $e in
                [abfnrtv\\]) printf -v ch "\\$e"; out+=$ch ;;
                [eE]) out+=$'\e' ;;
                [\'\"?]) out+=$e ;;
                [0-7])
                    digits=$e
                    while ((${#digits} < 3)) && [[ ${word:i:1} == [0-7] ]]; do digits+=${word:i:1}; i+=1; done
                    printf -v ch "\\$digits"
                    out+=$ch
                    ;;
                [xuU])
                    local -i most=2
                    [[ $e == u ]] && most=4
                    [[ $e == U ]] && most=8
                    digits=""
                    while ((${#digits} < most)) && [[ ${word:i:1} == [0-9a-fA-F] ]]; do digits+=${word:i:1}; i+=1; done
                    if [[ -n $digits ]]; then printf -v ch "\\$e$digits"; out+=$ch; else out+="\\$e"; fi
                    ;;
                c)
                    printf -v code %d "'${word:i:1}"
                    i+=1
                    printf -v digits %x $((code & 31))
                    printf -v ch "\\x$digits"
                    out+=$ch
                    ;;
                *) out+="\\$e" ;;
                esac
            fi
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
        elif [[ $c == '$' && ${word:i:1} == [\'\"] ]]; then
            # $'...' holds escapes; $"..." reads as "...".
            [[ ${word:i:1} == "'" ]] && quote='$' || quote='"'
            i+=1
        elif [[ $c == '\' ]]; then
            [[ ${word:i:1} != $'\n' ]] && out+=${word:i:1}
            i+=1
        else
            out+=$c
        fi
    done
    REPLY=$out
}

@FUNC@() {
    local REPLY
    @FUNC@_dequote "${COMP_WORDS[COMP_CWORD]}"
    local cur=$REPLY
    # bash splits "--flag=value" at "=": join the pieces back for the program.
    local -a typed=()
    local i word joinNext=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        @FUNC@_dequote "${COMP_WORDS[i]}"
        word=$REPLY
        if [[ ${COMP_WORDS[i]} == "=" && ${#typed[@]} -gt 0 ]]; then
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
    if [[ ${COMP_WORDS[COMP_CWORD]} == "=" || ${COMP_WORDS[COMP_CWORD-1]} == "=" ]]; then
        [[ ${COMP_WORDS[COMP_CWORD]} == "=" ]] && cur=""
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
    fi

    @FUNC@_dequote "${COMP_WORDS[0]}"
    local out
    out=$("$REPLY" __complete "${typed[@]}" "$cur" 2>/dev/null) || return 0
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

// Zsh keeps the words quoted, and (Q) removes one level before they are sent. The last line of the
// answer is ":" and digits, the directive; the lines before it are candidates. _describe reads
// "name:description", so a ":" inside a name is escaped. NoSpace passes an empty suffix and
// KeepOrder asks for an unsorted group. FilterFileExt turns the candidates into a glob such as
// "*.(json|yaml)". The closing test lets the same text serve as an autoloaded completion function
// and as a script that is sourced to register it.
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
        # In "--flag=value" only the value can be a file name.
        [[ $PREFIX == -*=* ]] && compset -P 1 '*='
        _files
    else
        return 1
    fi
}

# As the autoloaded completion function (its first call says loadautofunc,
# every later one shfunc) complete; sourced or evaluated, register.
if [[ ${zsh_eval_context[-1]} == (loadautofunc|shfunc) ]]; then
    @FUNC@ "$@"
else
    compdef @FUNC@ @NAME@
fi
)script";

// Fish hands over the tokens before the cursor and the current token. Candidates are printed
// unchanged, tab and description included, since fish shows them. For FilterFileExt each extension
// is regex-escaped and joined with "|". A path is kept when its first tab-separated field ends in
// "/" or in one of those extensions. In a "--flag=value" token, paths are completed for the value
// alone and printed after "--flag=", so they still begin with the whole token. The two complete
// lines first erase earlier rules for the name, then stop fish from adding file names on its own.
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
        # In "--flag=value" only the value can be a file name.
        set -l flag (string match -r -- '^-[^=]*=' $cur)
        if set -q flag[1]
            for path in (__fish_complete_path (string replace -- $flag '' $cur))
                printf '%s%s\n' $flag $path
            end
        else
            __fish_complete_path $cur
        end
    end
end

complete -c @NAME@ -e
complete -c @NAME@ -f -a '(@FUNC@)'
)script";

// Each search resumes past the inserted text, so replacement text is never scanned again. "@NAME@
// @NAME@" with "x" gives "x x" after two replacements.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The program's name as part of a shell function's name.
std::string FunctionName(const std::string& program) {
  // Each byte that isalnum rejects becomes '_', so "velq-cli" gives "__velq_cli_complete", which
  // holds only letters, digits and '_'. The cast to unsigned char keeps bytes above 127 in
  // isalnum's valid range.
  std::string name = "__";
  for (const char c : program) name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  return name + "_complete";
}

// The scripts register for, and name their function after, the root's name, which is the first
// word of its use line. Inside the scripts the program is called back through the first word the
// user typed.
core::Status Write(const Command& root, std::ostream& out, std::string_view script) {
  const std::string program = root.Name();
  // @FUNC@ is replaced first. The function name holds only letters, digits and '_', so it cannot
  // bring in an "@NAME@" marker. A program name that itself holds "@FUNC@" is left as it is.
  const std::string text =
      ReplaceAll(ReplaceAll(std::string(script), "@FUNC@", FunctionName(program)), "@NAME@", program);
  // The whole text is written at once, and the result is the status WriteChecked returns.
  return WriteChecked(out, text);
}

}  // namespace

// The three generators differ only in their template, so one root yields three scripts with the
// same function and program names.
core::Status GenBashCompletion(const Command& root, std::ostream& out) { return Write(root, out, kBash); }
core::Status GenZshCompletion(const Command& root, std::ostream& out) { return Write(root, out, kZsh); }
core::Status GenFishCompletion(const Command& root, std::ostream& out) { return Write(root, out, kFish); }

}  // namespace velquarin::cli
