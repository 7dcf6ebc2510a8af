#pragma once
// UTF-8 for what the host writes to and reads from byte streams (terminal, messages): the
// window-system stand-in's one conversion, so that every byte stream agrees on it.
#include "host/win/Utf8.h"

namespace vexa
{

using win::FromUtf8;
using win::ToUtf8;

} // namespace vexa
