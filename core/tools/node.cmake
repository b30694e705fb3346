# The Node.js and npm that the interface's tools run on.
#
# The Makefile configures with the node that scripts/with-node puts first on PATH: the machine's
# own when it is new enough, else the project's own in build/node. npm and the tools it starts
# (vite, vitest, eslint) find node through PATH, so every step that runs them puts the folder of the
# node found here first: commands through VELLUMARK_WITH_NODE, tests through the property
# ENVIRONMENT_MODIFICATION set to VELLUMARK_NODE_PATH.
find_program(NODE_EXECUTABLE node REQUIRED)
find_program(NPM_EXECUTABLE npm REQUIRED)
get_filename_component(VELLUMARK_NODE_BIN "${NODE_EXECUTABLE}" DIRECTORY)
set(VELLUMARK_NODE_PATH "PATH=path_list_prepend:${VELLUMARK_NODE_BIN}")
set(VELLUMARK_WITH_NODE "${CMAKE_COMMAND}" -E env --modify "${VELLUMARK_NODE_PATH}")
