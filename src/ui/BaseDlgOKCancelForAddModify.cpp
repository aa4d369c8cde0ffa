/*
 * Switches one dialog between adding and modifying: the record ID selects the mode, and the mode
 * selects the title and icon out of the designed caption.
 */
#include "BaseDlgOKCancelForAddModify.h"

#include "ui/ResourceImage.h"

#include <QAbstractItemView>
#include <QSqlQueryModel>

TBaseDlgOKCancel_ForAddModify::TBaseDlgOKCancel_ForAddModify(QWidget* owner) : TBaseDlgOKCancel(owner) {}

TBaseDlgOKCancel_ForAddModify::TCaption TBaseDlgOKCancel_ForAddModify::ResolveCaption(const QString& designedCaption,
                                                                                      TEditMode mode)
{
    TCaption result;
    QString caption = designedCaption.trimmed();
    const QString iconSuffix = QStringLiteral("/Icon");
    // The suffix is cut before the search for a slash, or it would end up in the modify caption.
    // "Add user/Modify user/Icon" in modify mode gives "Modify user" and the modify icon; in add
    // mode, "Add user" and the add icon.
    if (caption.endsWith(iconSuffix, Qt::CaseInsensitive)) {
        caption.chop(iconSuffix.size());
        result.IconResource =
            mode == TEditMode::emModify ? QStringLiteral("AddModify_Modify_PNG") : QStringLiteral("AddModify_Add_PNG");
    }
    const qsizetype slash = caption.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        caption = mode == TEditMode::emModify ? caption.mid(slash + 1).trimmed() : caption.left(slash).trimmed();
    else if (result.IconResource.isEmpty())
        caption = designedCaption;
    result.Caption = caption;
    return result;
}

void TBaseDlgOKCancel_ForAddModify::SetModifyingID(int id)
{
    // Set first, because AddOrModify() reads it. The window title serves as the designed caption
    // and is then overwritten, so the two-part title must be in place before this call.
    FModifyingID = id;
    const TCaption caption = ResolveCaption(windowTitle(), AddOrModify());
    if (!caption.IconResource.isEmpty())
        setWindowIcon(QIcon(TxResourceImage::Load(caption.IconResource)));
    setWindowTitle(caption.Caption);
}

QSqlQueryModel* TBaseDlgOKCancel_ForAddModify::FDataSet() const
{
    // A view of that name with another kind of model does not end the search; the lookups below
    // still run.
    if (auto* view = findChild<QAbstractItemView*>(QStringLiteral("DataSource1")))
        if (auto* model = qobject_cast<QSqlQueryModel*>(view->model()))
            return model;
    if (auto* model = findChild<QSqlQueryModel*>(QStringLiteral("FDQuery1")))
        return model;
    return findChild<QSqlQueryModel*>();
}
