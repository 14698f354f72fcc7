# Tests of the file-operation engine.
