// The program's body: the start-up report, the window and GPU set-up, the
// frame loop and the tear-down. main calls rezuroMain when the program is
// given no arguments.
#pragma once

// Returns the process exit code: 1 when the window could not be opened (the
// run never started), else 0.
int rezuroMain();
