# Read by cpack before each package (CPACK_PROJECT_CONFIG_FILE): the tools it runs write the time
# of the changelog's latest entry, never the build's, into the package and onto every file in it.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_PACKLET_SOURCE_DATE_EPOCH}")
