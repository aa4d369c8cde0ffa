/*
 * Ties each window's class name to a factory that builds it under a given parent, so nothing is
 * constructed here and the factory's caller owns the result.
 */
#include "WebWindows.h"

#include "shell/FormAbout.h"
#include "shell/FormHome.h"
#include "shell/FormRegistry.h"

void TWebWindows::Register()
{
    TFormRegistry::Register(QStringLiteral("TFormHome"), [](QWidget* parent) -> std::unique_ptr<QWidget> {
        return std::make_unique<TFormHome>(parent);
    });
    TFormRegistry::Register(QStringLiteral("TFormAbout"), [](QWidget* parent) -> std::unique_ptr<QWidget> {
        return std::make_unique<TFormAbout>(parent);
    });
}
