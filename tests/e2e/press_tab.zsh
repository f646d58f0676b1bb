#!/usr/bin/env -S zsh -f
# Types lines into one interactive shell on a pseudo-terminal, each followed
# by a Tab, and reports what each Tab did: the line it left and the text it
# drew on the screen.
#
#   press_tab.zsh SHELL SETUP [LINE WORDS]...
#
# SHELL is bash, zsh or fish, started without any rc file; SETUP is a file the
# shell sources first (it installs the completion). After each Tab the script
# waits until every word of WORDS (space-separated, may be empty) is on the
# screen, or a few seconds have passed, then takes the line from the shell.
# It prints, per line typed:
#   line<TAB>the line after the Tab
#   screen<TAB>what the shell drew meanwhile, terminal controls taken out
# and ends with status 1 when the shell stops answering.

emulate -L zsh
setopt extendedglob
zmodload zsh/zpty zsh/zselect zsh/datetime || exit 1

((# >= 2 && # % 2 == 0)) || { print -u2 "usage: press_tab.zsh SHELL SETUP [LINE WORDS]..."; exit 2; }
shell=$1 setup=$2
shift 2

# The shell's own half. Ctrl-T takes the line away and runs __report in its
# place, which prints the line between marks; the prompt that follows says
# the shell waits for the next line. The marks are put together as they are
# printed, so that no echo of a typed command holds them.
dir=$(mktemp -d) || exit 1
trap 'zpty -d sh 2>/dev/null; rm -rf $dir' EXIT
rc=$dir/rc
case $shell in
bash)
  cmd=(bash --norc --noprofile -i)
  cat >$rc <<'EOF'
bind 'set show-all-if-ambiguous on'
bind 'set completion-query-items 0'
bind 'set page-completions off'
bind 'set bell-style none'
bind -x '"\C-x\C-t": __line=$READLINE_LINE; READLINE_LINE=; READLINE_POINT=0'
bind '"\C-t": "\C-x\C-t__report\C-m"'
__report() { printf '@@%s:%s@@%s@@\n' line "$__line" end; }
PS1='$ '
EOF
  ;;
zsh)
  cmd=(zsh -f -i)
  cat >$rc <<'EOF'
__take_line() { __line=$BUFFER; BUFFER=__report; zle accept-line; }
zle -N __take_line
bindkey '^T' __take_line
__report() { printf '@@%s:%s@@%s@@\n' line "$__line" end; }
PS1='$ '
EOF
  ;;
fish)
  cmd=(fish -i)
  cat >$rc <<'EOF'
set -g fish_autosuggestion_enabled 0
function __take_line
    set -g __line (commandline)
    commandline __report
    commandline -f execute
end
bind \ct __take_line
function __report; printf '@@%s:%s@@%s@@\n' line "$__line" end; end
function fish_prompt; printf '$ '; end
function fish_greeting; end
EOF
  ;;
*)
  print -u2 "press_tab.zsh: no such shell: $shell"
  exit 2
  ;;
esac
print -r -- "source ${(qq)setup}" >>$rc
print -r -- "printf '@@%s@@\n' ready" >>$rc

# The screen as text: colours dropped, other controls turned into spaces.
plain() {
  local text=$1
  text=${text//$'\e]'[^$'\a'$'\e']#($'\a'|$'\e\\')/}
  text=${text//$'\e['[0-9;?<=>]#m/}
  text=${text//$'\e['[0-9;?<=>]#[@-~]/ }
  text=${text//$'\e'[\(\)][A-Za-z0-9]/}
  text=${text//$'\e'?/ }
  REPLY=${text//[[:cntrl:]]/ }
}

# Reads what the shell writes into screen until its text matches the
# pattern; the status says whether it did before the deadline.
typeset -g screen=""
read_until() {
  local pattern=$1 chunk
  local -F deadline=$((EPOCHREALTIME + 5))
  plain $screen
  while [[ $REPLY != $~pattern ]]; do
    ((EPOCHREALTIME < deadline)) || return 1
    zselect -t 5 -r $fd
    while zpty -rt sh chunk 2>/dev/null; do screen+=$chunk; done
    plain $screen
  done
}

zpty sh "${(q)cmd[@]}" || exit 1
fd=$REPLY
zpty -w sh "source ${(q)rc}"
if ! read_until '*@@ready@@*[$] *'; then
  plain $screen
  print -u2 "press_tab.zsh: $shell never became ready: $REPLY"
  exit 1
fi

failed=0
while ((#)); do
  line=$1 words=(${=2})
  shift 2
  screen=""
  zpty -w -n sh "$line"$'\t'
  for word in $words; do
    read_until "*${(b)word}*" || break
  done
  zpty -w -n sh $'\x14'
  if ! read_until '*@@line:*@@end@@*[$] *'; then
    print -u2 "press_tab.zsh: $shell did not give its line after: $line"
    failed=1
    break
  fi
  print -r -- "line"$'\t'"${${screen##*@@line:}%%@@end@@*}"
  plain ${screen%@@line:*}
  print -r -- "screen"$'\t'"$REPLY"
done

exit $failed
