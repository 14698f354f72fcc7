# Sources of the imaging stand-ins.
