// Expression trees of the talk condition and assignment languages. Values are
// signed 32-bit integers; arithmetic wraps like two's-complement. Anything the
// talk language cannot answer itself goes through the process-wide system
// handler, which the game points at its script command runner.
//
// Ownership: every node of a tree lives in an ExprArena (one per talk node);
// operands and list entries are plain references into it, so a node reachable
// from two places (a system call inside an assignment that the statement list
// also holds) is freed exactly once. Variables are owned by the document's
// symbol table and shared by every tree that names them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "talk/talk_sys.h"

enum ExprKind : int32_t {
    kExprBase = 0,
    kExprBinary = 1,
    kExprList = 2,
    kExprVariable = 3,
    kExprConstant = 4,
    kExprAssign = 5,
    kExprAdd = 6,
    kExprSubtract = 7,
    kExprMultiply = 8,
    kExprDivide = 9,
    kExprAnd = 11,
    kExprNot = 12,
    kExprOr = 13,
    kExprEqual = 14,
    kExprNotEqual = 15,
    kExprGreater = 16,
    kExprGreaterEqual = 17,
    kExprLess = 18,
    kExprLessEqual = 19,
    kExprSysCall = 20,
};

class ExprNode {
  public:
    explicit ExprNode(int32_t k) : kind(k) {}
    virtual ~ExprNode() = default;
    ExprNode(const ExprNode&) = delete;
    ExprNode& operator=(const ExprNode&) = delete;

    // Evaluates the tree below this node; stores and returns the new value.
    virtual int32_t Eval() = 0;

    int32_t kind;
    int32_t value = 0;
};

// Evaluates an operand; a name that was undefined at load time left no node
// there, and it counts as 0.
int32_t EvalOperand(ExprNode* node);

class ExprBinary : public ExprNode {
  public:
    ExprBinary(int32_t k, ExprNode* l, ExprNode* r) : ExprNode(k), left(l), right(r) {}
    ExprNode* left;
    ExprNode* right;
};

class ExprList : public ExprNode {
  public:
    ExprList() : ExprNode(kExprList) {}
    // Evaluates each entry in order; returns 1 (its own value stays 0).
    int32_t Eval() override;
    void Append(ExprNode* node);
    // Removes the first entry equal to node; 1 when found.
    int Remove(ExprNode* node);

    int32_t count = 0;
    std::vector<ExprNode*> children;
};

class ExprVariable : public ExprNode {
  public:
    explicit ExprVariable(std::string n, int32_t initial = 0) : ExprNode(kExprVariable), name(std::move(n)) {
        value = initial;
    }
    int32_t Eval() override { return value; }
    std::string name;
};

class ExprConstant : public ExprNode {
  public:
    explicit ExprConstant(int32_t v) : ExprNode(kExprConstant) { value = v; }
    int32_t Eval() override { return value; }
};

class ExprAssign : public ExprBinary {
  public:
    ExprAssign(ExprNode* variable, ExprNode* expression) : ExprBinary(kExprAssign, variable, expression) {}
    int32_t Eval() override;
};

// Arithmetic, comparison and logic: one class, the kind picks the operator.
class ExprOperator : public ExprBinary {
  public:
    ExprOperator(int32_t k, ExprNode* l, ExprNode* r) : ExprBinary(k, l, r) {}
    int32_t Eval() override;
};

class ExprSysCall : public ExprNode {
  public:
    // `sys` is the document's sink slot: the call goes where it points when
    // it runs, and answers 0 while it points nowhere.
    ExprSysCall(TalkSys* const* sys, int32_t m, std::string c, ExprNode* arg)
        : ExprNode(kExprSysCall), mode(m), command(std::move(c)), argument(arg), sys_(sys) {}
    int32_t Eval() override;

    int32_t mode;
    std::string command;
    ExprNode* argument;

  private:
    TalkSys* const* sys_;
};

// Owner of the nodes of one talk node's condition and script trees.
class ExprArena {
  public:
    template <typename T, typename... Args>
    T* Make(Args&&... args) {
        auto node = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = node.get();
        nodes_.push_back(std::move(node));
        return raw;
    }
    size_t Size() const { return nodes_.size(); }

  private:
    std::vector<std::unique_ptr<ExprNode>> nodes_;
};

// Integer arithmetic helpers shared by the languages.
int32_t WrapToInt32(double number);  // truncates toward zero, wraps mod 2^32
