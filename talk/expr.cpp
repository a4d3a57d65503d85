/*
 * Evaluates talk expression trees by recursion: a node runs its operands, keeps the result in its
 * own value and returns it. Operators compute in 64 bits and cut the result to 32 with Wrap.
 * Assignments write into the variable node itself, so other trees that point at that node see the
 * new value, and system calls leave the tree through the document's sink slot.
 */
#include "talk/expr.h"

#include <platform/sys.h>

#include <cmath>

namespace {

// Keeps the low 32 bits: 2147483648 comes back as -2147483648.
int32_t Wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

}  // namespace

int32_t WrapToInt32(double number) {
    if (!std::isfinite(number)) return 0;
    double t = std::trunc(number);
    // The remainder keeps the number within what int64_t can hold, so the cast is defined even for
    // 1e300. 4294967295.7 is cut to 4294967295, stays that here and wraps to -1.
    t = std::fmod(t, 4294967296.0);
    return Wrap(static_cast<int64_t>(t));
}

int32_t EvalOperand(ExprNode* node) {
    return node != nullptr ? node->Eval() : 0;
}

int32_t ExprList::Eval() {
    for (ExprNode* child : children) EvalOperand(child);
    return 1;
}

void ExprList::Append(ExprNode* node) {
    children.push_back(node);
    count = static_cast<int32_t>(children.size());
}

int ExprList::Remove(ExprNode* node) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (*it == node) {
            // Erasing invalidates the iterator, so the loop must not go on after it.
            children.erase(it);
            count = static_cast<int32_t>(children.size());
            return 1;
        }
    }
    return 0;
}

int32_t ExprAssign::Eval() {
    // Without a variable on the left, the right side is not run either, so its system calls do not
    // happen.
    if (left == nullptr || left->kind != kExprVariable) return value;
    value = EvalOperand(right);
    left->value = value;
    return value;
}

int32_t ExprOperator::Eval() {
    // Both sides always run: system calls on the right of && and || are
    // commands the talk file expects to happen.
    const int64_t l = EvalOperand(left);
    const int64_t r = kind == kExprNot ? 0 : EvalOperand(right);
    switch (kind) {
        case kExprAdd:
            value = Wrap(l + r);
            break;
        case kExprSubtract:
            value = Wrap(l - r);
            break;
        case kExprMultiply:
            value = Wrap(l * r);
            break;
        case kExprDivide:
            if (r == 0) {
                plat::DebugPrintf("Error: talk expression divides %lld by zero; the result is 0\n",
                                  static_cast<long long>(l));
                value = 0;
            } else {
                value = Wrap(l / r);  // in 64 bits, so INT32_MIN / -1 wraps instead of trapping
            }
            break;
        case kExprAnd:
            // Truth is exactly 1, not just nonzero: 2 && 1 gives 0, and !2 gives 1.
            value = (l == 1 && r == 1) ? 1 : 0;
            break;
        case kExprNot:
            value = l != 1 ? 1 : 0;
            break;
        case kExprOr:
            value = (l == 1 || r == 1) ? 1 : 0;
            break;
        case kExprEqual:
            value = l == r;
            break;
        case kExprNotEqual:
            value = l != r;
            break;
        case kExprGreater:
            value = l > r;
            break;
        case kExprGreaterEqual:
            value = l >= r;
            break;
        case kExprLess:
            value = l < r;
            break;
        case kExprLessEqual:
            value = l <= r;
            break;
        default:
            // An unlisted kind leaves the value of the last evaluation in place.
            break;
    }
    return value;
}

int32_t ExprSysCall::Eval() {
    value = 1;
    const int32_t arg = argument != nullptr ? argument->Eval() : 0;
    TalkSys* sys = sys_ != nullptr ? *sys_ : nullptr;
    const TalkSysResult result = sys != nullptr ? sys->Run(mode, command.c_str(), arg) : TalkSysResult{};
    value = result.kind == 0 ? result.value : result.extra;
    return value;
}
