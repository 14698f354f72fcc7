# Sources of the file-operation engine.
