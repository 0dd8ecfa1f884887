# Shared utilities of the client: toasts, formatting, files, documents, device information.
# Included from app/CMakeLists.txt after the module is declared.
target_sources(app PRIVATE
)
