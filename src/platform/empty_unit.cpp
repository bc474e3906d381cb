// Placeholder unit for a library that has no other code.
