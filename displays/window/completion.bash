# The window's options in the bash completion (packaging/ondrivex.bash-completion.in).
# options: --scale --square-pixels --fullscreen --phosphor --sound
    --scale | --phosphor)
      return
      ;;
