# Sanitizer builds: QUILLORA_SANITIZE=address,undefined or thread instruments
# every target of the build. Each kind wants a build folder of its own
# (scripts/test.sh uses build/asan and build/tsan). A report stops the program
# at once: UndefinedBehaviorSanitizer does not recover, and the run-time
# options scripts/test.sh exports make the others halt on their first report.
set(QUILLORA_SANITIZE "" CACHE STRING "Sanitizers for every target: address,undefined, or thread; empty for none")
# What the tests read to choose what runs in each build (tests/CMakeLists.txt).
set(QUILLORA_ADDRESS_SANITIZER OFF)
set(QUILLORA_THREAD_SANITIZER OFF)

if(QUILLORA_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${QUILLORA_SANITIZE}")
  foreach(_sanitizer IN LISTS _sanitizers)
    if(NOT _sanitizer MATCHES "^(address|undefined|thread)$")
      message(FATAL_ERROR "QUILLORA_SANITIZE: unknown sanitizer \"${_sanitizer}\" (address, undefined, thread)")
    endif()
  endforeach()
  if("thread" IN_LIST _sanitizers AND "address" IN_LIST _sanitizers)
    message(FATAL_ERROR "QUILLORA_SANITIZE: thread and address cannot be combined; use two build folders")
  endif()

  if("address" IN_LIST _sanitizers)
    set(QUILLORA_ADDRESS_SANITIZER ON)
  endif()
  if("thread" IN_LIST _sanitizers)
    set(QUILLORA_THREAD_SANITIZER ON)
  endif()

  set(_flags "-fsanitize=${QUILLORA_SANITIZE}" -fno-omit-frame-pointer)
  if("undefined" IN_LIST _sanitizers)
    list(APPEND _flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_flags})
  add_link_options(${_flags})
  message(STATUS "Sanitizers: ${QUILLORA_SANITIZE}")
endif()
