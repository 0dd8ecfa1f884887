# Tests of the shared utilities (app/utils). Included from tests/app/CMakeLists.txt.
