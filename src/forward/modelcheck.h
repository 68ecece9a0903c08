#pragma once
// The checks of model validation: what the target database would refuse or
// treat unexpectedly, one row per finding. Reads the model and changes
// nothing.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "model/objectref.h"

class TkrModelInstance;

struct TkrValidationOptions
{
    bool SetSchema = true;
    bool DataType = true;
    bool DefaultDate = true;
    bool ObjNameLen = true;
    bool Oracle12cR2 = true;
    bool Null = false;
    bool DataTypeLen = false;
    bool CharSetDataType = false;
    bool DataLength = true;
    int CharSet = 0; // 0 SJIS, 1 UTF8

    // At least one of the eight checks (the 12c R2 box alone is none).
    bool AnyCheck() const;
};

// Picture numbers of the rows, which also tell the editor the details open.
constexpr int kValImageRelation = 5;
constexpr int kValImageEntity = 66;
constexpr int kValImageView = 68;
constexpr int kValImageIndex = 70;
constexpr int kValImageColumn = 72;
constexpr int kValImageProcedure = 102;
constexpr int kValImageFunction = 103;
constexpr int kValImageTrigger = 104;

struct TkrValidationRow
{
    QString Caption;
    int Image = 0;
    // What the details open (a trigger's table); the window keeps the rows
    // while editors it opens delete objects.
    TkrObjectRef<TkrModelObject> Object;
    QString Type;
    QString Parent;
    QString Check;
    QString Result;
};

struct TkrValidationResult
{
    QList<TkrValidationRow> Rows;
    // One line per object whose check failed ("object: reason"); the pass
    // went on with the next object.
    QStringList Errors;
};

// The limit a name is measured against, and whether it is too long, for the
// model's target type and the assumed character set.
class TkrNameLengthRule
{
public:
    TkrNameLengthRule(const TkrModelInstance &model, const TkrValidationOptions &options);
    bool TooLong(const QString &name) const;
    int Limit() const { return m_limit; }
    // The name's length as the rule counts it (bytes or characters).
    int Measure(const QString &name) const;

private:
    enum class Count { Bytes, Chars, Never } m_count;
    int m_limit;
    bool m_utf8;
};

// beforeObject runs as each table, view and stored program is taken up (tests
// make it fail there).
TkrValidationResult ValidateModel(const TkrModelInstance &model, const TkrValidationOptions &options,
                                  const std::function<void(const TkrModelObject &)> &beforeObject = {});

// "検証内容が一つもチェックされていません。", "抽出事項はありませんでした。"
QString NoCheckChosenText();
QString NothingFoundText();
