# The hardening Debian builds its packages with, for the optimised build types: checked string
# and memory calls (they need optimisation to work), a stack guard, and a read-only relocation
# table resolved at start. The sanitizers keep their own interceptors, so the checked calls are
# left out where the flags ask for a sanitizer.
set(IMGARNER_OPTIMISED_BUILD_TYPES Release RelWithDebInfo MinSizeRel)
if(CMAKE_BUILD_TYPE IN_LIST IMGARNER_OPTIMISED_BUILD_TYPES)
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    # Undefined first: some compilers define it already, and a second value is an error.
    add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  endif()
  add_compile_options(-fstack-protector-strong)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
