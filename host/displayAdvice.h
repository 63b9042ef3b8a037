// What the user is told when the program could not open its window for want
// of a display: the still renderer makes the picture without one.
#pragma once

// Prints the advice on standard error when the platform layer has reported
// that no display was found; does nothing on Windows, where the message box
// says all there is to say.
void adviseWhenNoDisplay();
