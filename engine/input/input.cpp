// implemented by the core module
