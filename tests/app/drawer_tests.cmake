# Tests of the routed drawers, the bottom sheet and the profile drawer.
