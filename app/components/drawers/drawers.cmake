# Routed drawers: the drawer service, the bottom sheet and the sheets built on it.
