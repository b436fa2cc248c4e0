# The layers of src/, bottom to top: which files form each layer and which
# layers each may use. CMakeLists.txt builds one static library per layer
# from this table and check_layers.cmake holds every #include line to it,
# so this is the one place that says where a file belongs.
#
# Where a file belongs:
#   - a file named below (its path under src/ without .h or .cpp) belongs to
#     that layer;
#   - any other file belongs to the layer of its folder: model/, numerics/,
#     likelihood/, mcmc/ and summary/ are layers of their own, and
#     interpreter/ is the matrix layer; src/main.cpp is the top (app).
# So a new file in model/ ... summary/, or a new matrix file in interpreter/,
# needs no entry here; a new interpreter/ file of base, parser or app does.

set(QUORLIN_LAYERS base parser matrix model numerics likelihood mcmc summary app)

set(QUORLIN_LAYER_USES_base "")
set(QUORLIN_LAYER_USES_parser base)
set(QUORLIN_LAYER_USES_matrix base parser)
set(QUORLIN_LAYER_USES_model base parser matrix)
set(QUORLIN_LAYER_USES_numerics base)
set(QUORLIN_LAYER_USES_likelihood base parser matrix model numerics)
set(QUORLIN_LAYER_USES_mcmc base parser matrix model numerics likelihood)
set(QUORLIN_LAYER_USES_summary base parser matrix model numerics likelihood mcmc)
set(QUORLIN_LAYER_USES_app base parser matrix model numerics likelihood mcmc summary)

set(QUORLIN_FOLDER_LAYER_interpreter matrix)
set(QUORLIN_FOLDER_LAYER_model model)
set(QUORLIN_FOLDER_LAYER_numerics numerics)
set(QUORLIN_FOLDER_LAYER_likelihood likelihood)
set(QUORLIN_FOLDER_LAYER_mcmc mcmc)
set(QUORLIN_FOLDER_LAYER_summary summary)
set(QUORLIN_FOLDER_LAYER_ app)

# Output and log channel, allocation registry, shared limits and types,
# seeds and run conditions, console, text fields, the tree node, the float.
set(QUORLIN_LAYER_FILES_base
  interpreter/alloc_flags
  interpreter/console
  interpreter/output
  interpreter/run_conditions
  interpreter/shared_limits
  interpreter/text_field
  interpreter/tree_node
  numerics/qrl_float)

# Tokens, the one interpreter loop and its lookups, the table types, the
# grammar helpers.
set(QUORLIN_LAYER_FILES_parser
  interpreter/command_defs
  interpreter/grammar
  interpreter/input_chars
  interpreter/interpreter
  interpreter/number_tokens
  interpreter/parser_hooks
  interpreter/parser_state
  interpreter/tokenizer)

# The command tables, start-up and the hooks it registers, the reset, and
# the handlers that reach several layers.
set(QUORLIN_LAYER_FILES_app
  interpreter/command_table
  interpreter/help
  interpreter/help_pages
  interpreter/layer_hooks
  interpreter/program_reset
  interpreter/reset
  interpreter/set_report
  interpreter/startup
  interpreter/text_pages)

# Sets out_var to the layer of the file at relative (a path below src/).
function(quorlin_layer_of relative out_var)
  string(REGEX REPLACE "\\.(h|cpp)$" "" stem "${relative}")
  foreach(layer IN LISTS QUORLIN_LAYERS)
    if(stem IN_LIST QUORLIN_LAYER_FILES_${layer})
      set(${out_var} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(folder "")
  if(relative MATCHES "^([^/]+)/")
    set(folder ${CMAKE_MATCH_1})
  endif()
  if(NOT DEFINED QUORLIN_FOLDER_LAYER_${folder})
    set(${out_var} "" PARENT_SCOPE)
    return()
  endif()
  set(${out_var} ${QUORLIN_FOLDER_LAYER_${folder}} PARENT_SCOPE)
endfunction()
