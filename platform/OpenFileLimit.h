#pragma once

// Raises the soft limit of open files to the hard limit: every picture task holds its
// own connection, and a page may start thousands at once.
void RaiseOpenFileLimit();
