/*
 * Links components to their owners so that either may be destroyed first: a component that goes
 * early leaves its owner's list, and an owner that goes first deletes what remains.
 */
#include "vcl/component.h"

#include <algorithm>

namespace vcl {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        // Unlinking both ways before the delete keeps the child's destructor from touching this
        // list. The end is read afresh each turn, since a destructor may remove siblings.
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

} // namespace vcl
