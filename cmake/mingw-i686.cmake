# Cross-build for the 32-bit Windows console with MinGW-w64; programs and
# tests run under Wine.
#
# The -posix compilers are required: the -win32 thread model lacks
# std::mutex and friends, which GoogleTest needs. Everything is linked
# statically so a built .exe needs no MinGW DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TQ_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TQ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TQ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TQ_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TQ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static also pulls in winpthread statically (the posix thread model's
# runtime); without it the .exe would need libwinpthread-1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Windows programs run through Wine in a prefix of the build's own, so a
# user's ~/.wine is never touched and a fresh build starts from scratch.
get_filename_component(TQ_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../testing/wine_run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TQ_WINE_RUN};${CMAKE_BINARY_DIR}/wineprefix")
