/*
 * Keeps the one set in a function-local static, built on first use.
 */
#include "characters/shared_handles.h"

SharedHandles& Shared() {
    static SharedHandles handles;
    return handles;
}
