# Sources of this part of the shell stand-in are listed here.
