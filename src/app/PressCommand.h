#pragma once

/// `rizovo press N`: asks the running Rizovo to press key `position` (1–16) as the keypad would. Exit 0 once
/// it took the press; 1 with "rizovo is not running" when none runs, or with the bus's message.
int runPressCommand(int argc, char** argv, int position);
