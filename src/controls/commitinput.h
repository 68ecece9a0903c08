#pragma once
// Dialogs call this first in their OK and save actions, so that a value still
// being typed is taken over and validated before they read their controls.
void CommitActiveInput();
