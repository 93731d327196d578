# Run at install time (cmake -P or install(CODE)): the installed headers
# under TQ_HEADER_ROOT include each other by relative paths ("../core/Str.h"
# for "core/Str.h"), so they work with <tq/core/Expr.h> and the prefix's
# include/ on the path as well as with "core/Expr.h" and include/tq/.
file(GLOB_RECURSE headers "${TQ_HEADER_ROOT}/*.h")
foreach(header ${headers})
  file(READ "${header}" text)
  string(REGEX REPLACE "(#[ \t]*include[ \t]+\")(winapi|core|engine|platform|particles|app)/"
    "\\1../\\2/" rewritten "${text}")
  if(NOT rewritten STREQUAL text)
    file(WRITE "${header}" "${rewritten}")
  endif()
endforeach()
