#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// What the fill-in dialog decides, without its window.
class T005WxExpressFillIn
{
public:
    // "顺丰微信填单 （微信PC电脑版）"
    static QString Caption(int companyID);
    // "顺丰快递单号"
    static QString WaybillLabel(int companyID);
    // The drop-down list: an empty item, then, when the company's last number
    // is longer than 6 characters, its "****" form, an empty item and its
    // "***" form.
    static QStringList WaybillListItems(const QString& lastWaybillNo);
    // The message for the inputs; empty while the number is empty.
    static QString MakeText_FromInputs(int companyID, const QString& typedWaybillNo, const QString& receiverText,
                                       const QDateTime& now);
    // How many trailing stars to select after a pick: 4, 3 or 0.
    static int StarsToSelect(const QString& text);

    enum class OkCheck { EmptyNumber, BadNumber, HasStars, EmptyMessage, Ok };
    static OkCheck CheckOk(const QString& normalisedWaybillNo, const QString& messageText);

    static inline const QString HintEmptyNumber = QStringLiteral("快递单号为空，请输入快递单号！");
    static inline const QString HintStars = QStringLiteral("快递单号含有*号，请输入完整的快递单号！");
    static inline const QString HintCopied = QStringLiteral("成功复制到剪贴板！");

    // The error box after OK when the copied message's sending could not be
    // stored: the message is on the clipboard, the sending is not recorded,
    // and why.
    static inline const QString NotStoredCaption = QStringLiteral("寄件没有记录");
    static QString NotStoredText(const QString& reason);

    // "该单号已于 2026-12-01 09:30 寄过，收件人：王五" for a number sent
    // before; the receiver's first line only.
    static QString EarlierSendingNotice(const QDateTime& sentAt, const QString& receiver);
    // The question when a number looks like another courier's; empty when
    // either company is unknown.
    static QString OtherCourierQuestion(int dialogCompanyID, int numberCompanyID);
};
