#pragma once
// Widget helpers of the common services.

class QComboBox;

// Light yellow while the box has text, pink while it is empty.
void SetRequiredColor(QComboBox *combo);
