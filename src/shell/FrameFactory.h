#pragma once

#include <QBoxLayout>
#include <QDateTime>
#include <QRandomGenerator>
#include <QWidget>

// Creates frames (embedded widgets) inside a parent: named so that repeated
// frames of one class never clash, placed in the parent's box layout by
// alignment (top frames below the top frames already there).
class TFrameFactory
{
public:
    enum class Align { None, Top, Bottom, Client };

    template <class TFrame> static TFrame* CreateAndShow(QWidget* parent, Align align)
    {
        TFrame* frame = create<TFrame>(parent, align);
        if (frame)
            frame->show();
        return frame;
    }

    template <class TFrame> static TFrame* CreateAndHide(QWidget* parent, Align align)
    {
        TFrame* frame = create<TFrame>(parent, align);
        if (frame)
            frame->hide();
        return frame;
    }

    template <class TFrame> static TFrame* CreateAndShow(QWidget* parent, const QRect& geometry)
    {
        TFrame* frame = create<TFrame>(parent, Align::None);
        if (frame) {
            frame->setGeometry(geometry);
            frame->show();
        }
        return frame;
    }

    // "frm_<class>_<ticks>_<random>".
    static QString MakeFrameName(const char* className)
    {
        return QStringLiteral("frm_%1_%2_%3")
            .arg(QLatin1String(className))
            .arg(std::abs(QDateTime::currentMSecsSinceEpoch() % 2147483647))
            .arg(QRandomGenerator::global()->bounded(10000000));
    }

private:
    template <class TFrame> static TFrame* create(QWidget* parent, Align align)
    {
        if (!parent)
            return nullptr;
        auto* frame = new TFrame(parent);
        frame->setObjectName(MakeFrameName(frame->metaObject()->className()));
        frame->setFont(parent->font());
        if (auto* box = qobject_cast<QBoxLayout*>(parent->layout())) {
            switch (align) {
            case Align::Top: {
                // Below the frames already at the top: before the first
                // client or bottom item.
                int index = 0;
                while (index < box->count() && box->itemAt(index)->widget() &&
                       box->itemAt(index)->widget()->property("wxAlign").toInt() == int(Align::Top))
                    ++index;
                box->insertWidget(index, frame);
                break;
            }
            case Align::Bottom:
                box->addWidget(frame);
                break;
            case Align::Client:
                box->addWidget(frame, 1);
                break;
            case Align::None:
                break;
            }
        }
        frame->setProperty("wxAlign", int(align));
        return frame;
    }
};
