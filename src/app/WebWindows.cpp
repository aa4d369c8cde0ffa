/*
 * Puts factories for the home and about forms into the form registry, each building a new form on
 * the given parent and handing its ownership to the caller.
 */
#include "WebWindows.h"

#include "app/FormAbout.h"
#include "app/FormHome.h"
#include "app/FormRegistry.h"

void TWebWindows::Register()
{
    TFormRegistry::Register(QStringLiteral("TFormHome"), [](QWidget* parent) -> std::unique_ptr<QWidget> {
        return std::make_unique<TFormHome>(parent);
    });
    TFormRegistry::Register(QStringLiteral("TFormAbout"), [](QWidget* parent) -> std::unique_ptr<QWidget> {
        return std::make_unique<TFormAbout>(parent);
    });
}
