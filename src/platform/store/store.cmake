# Sources of the settings store.
