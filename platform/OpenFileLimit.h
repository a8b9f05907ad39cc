#pragma once

// Enough open files for the downloads that may run at once (see the download scheduler);
// the soft limit is raised towards it, never past the hard limit nor past what is needed.
constexpr long kWantedOpenFiles = 4096;

// Raises the soft limit of open files up to kWantedOpenFiles when it is lower.
void RaiseOpenFileLimit();

// The soft limit of open files in force now; a large number when there is none.
long SoftOpenFileLimit();
