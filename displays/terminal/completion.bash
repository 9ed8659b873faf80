# The terminal's options in the bash completion (packaging/ondrivex.bash-completion.in).
# options: --symbols --colors
    --symbols)
      COMPREPLY=($(compgen -W 'braille blocks ascii sixel kitty' -- "$cur"))
      return
      ;;
    --colors)
      COMPREPLY=($(compgen -W '24bit 256 16 8 none' -- "$cur"))
      return
      ;;
