# Tests of the imaging stand-ins.
