// The unit that makes the test programs' precompiled header.
