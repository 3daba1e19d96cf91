# A damaged data tree gives a clear error or a sound fallback. Copies of the shared sample tree
# each have one file damaged (cut short at a few points, emptied, removed, one byte flipped), and
# zarvenhold-sim flies quick mission 1 on each for TICKS ticks. Every run must:
#   - end with exit status 0 or 1, never by a signal, and report no sanitizer error;
#   - either run as on the sound tree (the same final digest), or name the damaged file on
#     standard error (exit 0 or 1);
#   - leave every file of the tree as it was, except a file that was removed, which may be
#     written anew.
# Called by ctest with -DTOOL=<zarvenhold-sim> -DDATA=<sound tree> -DWORK=<scratch folder>
# -DTICKS=<n> -DFILES=<tree-relative files, ','-separated> [-DMODES=<modes, ','-separated>].
#
# Cases whose damage cannot be told from a sound file: the byte flipped lies inside a value the
# loader takes as it stands (a number still a number, within its bounds), so the run is another
# battle with no message. Such a case must still end by exit 0 or 1 with no sanitizer error and
# leave the tree as it was. Nothing short of a checksum in the file would tell it apart.
set(UNDETECTABLE "bfields/BF8A10.BF flip-middle" "bfields/BF8A05.BF flip-middle")

if(NOT MODES)
  set(MODES "cut-half,cut-tenth,cut-last,empty,removed,flip-middle,flip-early")
endif()
string(REPLACE "," ";" MODES "${MODES}")
string(REPLACE "," ";" FILES "${FILES}")

# One byte at offset `at` of `file` replaced by its complement.
function(flip_byte file at)
  file(READ "${file}" hex OFFSET ${at} LIMIT 1 HEX)
  math(EXPR value "(0x${hex}) ^ 255")
  execute_process(
    COMMAND sh -c [=[printf "$(printf '\\%03o' "$1")" | dd of="$2" bs=1 seek="$3" conv=notrunc status=none]=]
            flip ${value} "${file}" ${at}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot flip byte ${at} of ${file}")
  endif()
endfunction()

function(cut_to file size)
  execute_process(COMMAND truncate -s ${size} "${file}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot cut ${file} to ${size} bytes")
  endif()
endfunction()

# The SHA-256 of every file of a tree into `out_file`, one "hash  ./path" line each, sorted.
# Done by the shell's tools: a loop over the tree's files in CMake costs a second a case.
function(tree_hashes tree out_file)
  execute_process(
    COMMAND sh -c [=[cd "$1" && find . -type f -print0 | xargs -0 -r sha256sum | LC_ALL=C sort > "$2"]=]
            hashes "${tree}" "${out_file}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot hash the files of ${tree}")
  endif()
endfunction()

# Every file of a tree into `out_file` by its path, size, inode and change time (nanoseconds),
# one line each, sorted. A run that writes a file, truncates it, or removes or replaces it
# changes its line; reading it does not. Far cheaper than hashing the whole tree for each case:
# only the files whose line changed are hashed.
function(tree_stats tree out_file)
  execute_process(
    COMMAND sh -c [=[cd "$1" && find . -type f -printf '%p\t%s\t%i\t%C@\n' | LC_ALL=C sort > "$2"]=]
            stats "${tree}" "${out_file}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot list the files of ${tree}")
  endif()
endfunction()

# The lines of `before` missing from `after` (both as tree_stats writes them): the files that
# a run touched or removed.
function(tree_lost before after result)
  execute_process(COMMAND sh -c [=[LC_ALL=C comm -23 "$1" "$2"]=] lost "${before}" "${after}"
                  OUTPUT_VARIABLE lost RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot compare ${before} with ${after}")
  endif()
  set(${result} "${lost}" PARENT_SCOPE)
endfunction()

# The hash that `hashes` (as tree_hashes writes them) gives ./<rel>, empty when none.
function(listed_hash hashes rel result)
  set(hash "")
  string(FIND "${hashes}" "  ./${rel}\n" at)
  if(at GREATER_EQUAL 64)
    math(EXPR at "${at} - 64")
    string(SUBSTRING "${hashes}" ${at} 64 hash)
  endif()
  set(${result} "${hash}" PARENT_SCOPE)
endfunction()

function(run_sim tree rc_var out_var err_var)
  execute_process(COMMAND "${TOOL}" --data "${tree}" --mission 1 --ticks ${TICKS}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${rc_var} "${rc}" PARENT_SCOPE)
  set(${out_var} "${out}" PARENT_SCOPE)
  set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

# The sound tree's run: what "runs as on the sound tree" means.
set(sound "${WORK}/sound")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${DATA}/" DESTINATION "${sound}")
run_sim("${sound}" rc out err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\ndigest ([0-9a-f]+)\n")
  message(FATAL_ERROR "the sound tree does not run (${rc}):\n${out}\n${err}")
endif()
set(sound_digest "${CMAKE_MATCH_1}")
# The sound tree's files as each case starts from them (its own run may have written some).
tree_hashes("${sound}" "${WORK}/sound.txt")
file(READ "${WORK}/sound.txt" sound_hashes)

# The cases' tree: links to the sound tree's files, but for the damaged one, a copy of its own
# (the damage is written in place). A run that writes into a linked file changes its line of
# tree_stats, and the check below then compares its bytes with the sound tree's. It is laid once
# and after each case only the damaged file is linked again, unless the run left other traces.
set(tree "${WORK}/case")
function(link_tree)
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND cp -al "${sound}" "${tree}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot link ${sound} to ${tree}")
  endif()
endfunction()
link_tree()

set(failures "")
set(passed 0)
foreach(rel IN LISTS FILES)
  if(NOT EXISTS "${sound}/${rel}")
    message(FATAL_ERROR "the sample tree has no ${rel}")
  endif()
  file(SIZE "${sound}/${rel}" size)
  get_filename_component(name "${rel}" NAME)
  string(TOLOWER "${name}" lname)
  foreach(mode IN LISTS MODES)
    set(case "${rel} ${mode}")
    set(target "${tree}/${rel}")
    file(REMOVE "${target}")
    file(COPY_FILE "${sound}/${rel}" "${target}")
    if(mode STREQUAL "cut-half")
      math(EXPR at "${size} / 2")
      cut_to("${target}" ${at})
    elseif(mode STREQUAL "cut-tenth")
      math(EXPR at "${size} / 10")
      cut_to("${target}" ${at})
    elseif(mode STREQUAL "cut-last")
      math(EXPR at "${size} - 1")
      cut_to("${target}" ${at})
    elseif(mode STREQUAL "empty")
      cut_to("${target}" 0)
    elseif(mode STREQUAL "removed")
      file(REMOVE "${target}")
    elseif(mode STREQUAL "flip-middle")
      math(EXPR at "${size} / 2")
      flip_byte("${target}" ${at})
    elseif(mode STREQUAL "flip-early")
      # Past a header's first bytes, where counts and versions lie.
      if(size GREATER 8)
        set(at 6)
      else()
        set(at 0)
      endif()
      flip_byte("${target}" ${at})
    else()
      message(FATAL_ERROR "unknown mode ${mode}")
    endif()
    set(damaged_hash "")
    if(EXISTS "${target}")
      file(SHA256 "${target}" damaged_hash)
    endif()
    tree_stats("${tree}" "${WORK}/before.txt")

    run_sim("${tree}" rc out err)

    set(why "")
    string(TOLOWER "${err}" lerr)
    if(NOT rc MATCHES "^[01]$")
      set(why "exit status '${rc}'")
    elseif(err MATCHES "(Sanitizer|runtime error:)")
      set(why "a sanitizer error")
    else()
      string(FIND "${lerr}" "${lname}" named)
      set(same FALSE)
      if(rc EQUAL 0 AND out MATCHES "\ndigest ${sound_digest}\n")
        set(same TRUE)
      endif()
      list(FIND UNDETECTABLE "${case}" undetectable)
      if(NOT same AND named EQUAL -1 AND undetectable EQUAL -1)
        if(rc EQUAL 0)
          set(why "a battle other than the sound tree's, and no message names ${name}")
        else()
          set(why "exit status 1 and no message names ${name}")
        endif()
      endif()
    endif()
    tree_stats("${tree}" "${WORK}/after.txt")
    if(NOT why)
      # Every file as it was; one that was removed may be written anew. A file the run touched
      # (written, replaced or removed) must still hold the bytes it held before the run.
      tree_lost("${WORK}/before.txt" "${WORK}/after.txt" lost)
      string(REGEX MATCHALL "\\./[^\t\n]*" touched "${lost}")
      foreach(path IN LISTS touched)
        string(SUBSTRING "${path}" 2 -1 path)
        if(path STREQUAL rel)
          set(expected "${damaged_hash}")
        else()
          listed_hash("${sound_hashes}" "${path}" expected)
        endif()
        set(now "")
        if(EXISTS "${tree}/${path}")
          file(SHA256 "${tree}/${path}" now)
        endif()
        if(now STREQUAL "" OR NOT now STREQUAL expected)
          set(why "${path} changed or removed by the run")
          break()
        endif()
      endforeach()
    endif()
    # The next case's tree: the sound file linked again where the damaged one lay; laid anew
    # when the run touched, added or removed any file.
    file(READ "${WORK}/before.txt" before_text)
    file(READ "${WORK}/after.txt" after_text)
    if(before_text STREQUAL after_text)
      file(REMOVE "${target}")
      file(CREATE_LINK "${sound}/${rel}" "${target}" RESULT rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "cannot link ${sound}/${rel} to ${target}: ${rc}")
      endif()
    else()
      link_tree()
    endif()
    if(why)
      string(SUBSTRING "${err}" 0 1500 shown)
      # The message goes into a list: its semicolons would split it.
      string(REPLACE ";" "," shown "${shown}")
      list(APPEND failures "${case}: ${why}\n${shown}")
    else()
      math(EXPR passed "${passed} + 1")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${WORK}")

list(LENGTH failures nfailed)
if(nfailed GREATER 0)
  string(REPLACE ";" "\n----\n" shown "${failures}")
  message(FATAL_ERROR "${nfailed} damaged trees failed (${passed} passed):\n${shown}")
endif()
message(STATUS "${passed} damaged trees gave a clear error or a sound fallback")
