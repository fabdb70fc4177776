#pragma once

// A page's widget (or action) by its object name, for suites, the plant station, the screenshots and
// the benchmarks: the pages keep their widgets private. `owner` is the page: a pointer, a QPointer or a
// std::unique_ptr. A name that is not there ends the program with the name, rather than a null pointer
// later. `owner` may also be the page itself.
#include <QObject>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

template <class T, class Owner>
T* childOf(const Owner& owner, const char* name)
{
    const QObject* parent = nullptr;
    if constexpr (std::is_base_of_v<QObject, Owner>)
        parent = &owner;
    else
        parent = std::to_address(owner);
    T* found = parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found) {
        std::fprintf(stderr, "childOf: no %s named \"%s\" in %s\n", T::staticMetaObject.className(), name,
                     parent ? qPrintable(parent->objectName()) : "(null)");
        std::abort();
    }
    return found;
}
