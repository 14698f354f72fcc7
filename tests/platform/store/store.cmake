# Tests of the settings store.
