# Read by cpack as it starts. The stripped programs carry this time in their
# headers, not the time they were packed.
set(ENV{SOURCE_DATE_EPOCH} 1797724800)
