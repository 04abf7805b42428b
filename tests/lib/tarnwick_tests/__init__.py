"""What the project's Python tests share: readers of its files (bitmaps, sounds, PNG, the
resource script), the gauges' geometry, the script language's commands and the table of
script errors, and running a script as the trace tests run it. The tests find this
package through PYTHONPATH, which ctest sets (cmake/testing.cmake); by hand:
PYTHONPATH=tests/lib /usr/bin/python3 tests/.../NAME_test.py ..."""
