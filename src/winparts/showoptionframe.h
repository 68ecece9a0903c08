#pragma once
// The diagram display settings shared by the options and model-properties
// dialogs. The owner copies values in and out; the frame keeps no record.

#include <QWidget>

#include "common/krtypes.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

// A colour drop-down of named colours; a value outside the list gets its own
// "カスタム" entry so that it survives a round trip untouched.
class TkrColorCombo;

class TfraShowOption : public QWidget
{
    Q_OBJECT

public:
    explicit TfraShowOption(QWidget *parent = nullptr);

    // "%" texts of the zoom list, largest first.
    static const QStringList &ZoomTexts();
    // The zoom list's index of a factor; -1 when it is no entry.
    static int ZoomIndex(double zoom);

    QComboBox *cmbShowLevel;
    QCheckBox *chkShowGrid, *chkAjustGrid;
    QSpinBox *txtGridX, *txtGridY;
    QCheckBox *chkShowShadow, *chkShowPage;
    QComboBox *cmbZoomSize;
    QCheckBox *chkAjustZoom, *chkShowCardinality, *chkShowVerb, *chkShowViewRelation, *chkShowHighlight;
    QComboBox *cmbLERDType;
    TkrColorCombo *cmbLColor;
    QComboBox *cmbPERDType;
    TkrColorCombo *cmbPColor;
};

class TkrColorCombo : public QWidget
{
    Q_OBJECT

public:
    explicit TkrColorCombo(QWidget *parent = nullptr);
    TColor Color() const;
    void SetColor(TColor color);
    QComboBox *Combo() const { return FCombo; }

private:
    QComboBox *FCombo;
};
