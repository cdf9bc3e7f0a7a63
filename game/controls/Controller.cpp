// Steering controller: mode selection, building the control, the steering value and first touch.
#include "game/controls/Controller.h"

#include "engine/fx/Animator.h"
#include "engine/input/Input.h"
#include "engine/services/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "game/core/ILevelManager.h"

namespace Wrenfold::Brimstack::UI::Controllers {

using Manager::ILevelManager;

void Controller::Describe(engine::Fields& f) {
    f.Field("steeringWheelPrefab", &Controller::steeringWheelPrefab)
        .Field("tapAndHoldPrefab", &Controller::tapAndHoldPrefab)
        .Field("swapPrefab", &Controller::swapPrefab);
}

// The drag and two-button values are kept per runtime, so they can be read even when no control
// exists. Only the wheel mode goes through the input axis.
float Controller::GetHorizontal() {
    switch (perRuntime().selectedControllerType) {
        case ControllerType::SteeringWheel:
            return engine::Input::GetAxis("Horizontal");
        case ControllerType::TapAndHold:
            return TapAndHold::Horizontal();
        case ControllerType::Swap:
            return Swap::Horizontal();
    }
    return 0.0f;
}

bool Controller::IsHold() {
    return perRuntime().selectedControllerType == ControllerType::Swap && Swap::IsHold();
}

// Changes only the selected mode. The control on screen stays as it is until Initialize builds the
// new one, as OnCreate does right after this call.
void Controller::UpdateControllerVariable() {
    int stored = engine::Settings::GetInt(ControllerTypeKey, 1);
    if (stored == 2) {
        perRuntime().selectedControllerType = ControllerType::Swap;
    } else if (stored == 1) {
        perRuntime().selectedControllerType = ControllerType::TapAndHold;
    } else {
        perRuntime().selectedControllerType = ControllerType::SteeringWheel;
    }
}

// The stored mode has to be read before Initialize, which picks the prefab by it.
void Controller::OnCreate() {
    perRuntime().instance = this;
    UpdateControllerVariable();
    Initialize();
}

void Controller::OnStart() {
    // With no canvas among the parents the reference stays empty and OnFrame has nothing to hide.
    if (auto* c = GetComponentInParent<engine::Canvas>())
        canvas_ = c;
    StartRoutine(CheckPlayerBeginControl());
}

bool Controller::MenuIsUp() {
    // Only a scale of exactly 0 counts as paused. The wheel assist slows the game to 0.1, and its
    // control must stay visible then.
    if (engine::Time::TimeScale() == 0)
        return true;
    ILevelManager* lm = ILevelManager::Instance();
    // Without a level manager there are no result states to ask about, so only the pause above can
    // hide the controls.
    if (!lm)
        return false;
    switch (lm->CurrentState()) {
        case ILevelManager::State::Over:
        case ILevelManager::State::OnScorePad:
        case ILevelManager::State::Stopped:
        case ILevelManager::State::Lose:
            return true;
        default:
            return false;
    }
}

// The steering pads and the wheel picture never show through a menu's buttons.
void Controller::OnFrame() {
    engine::Component* c = canvas_.get();
    bool show = !MenuIsUp();
    if (c && c->enabled() != show)
        c->SetEnabled(show);
}

void Controller::OnDestroy() {
    // Clears the registration only if it is still this object's, so a newer controller that
    // registered in OnCreate before this one went away keeps its place.
    if (perRuntime().instance.get() == this)
        perRuntime().instance.reset();
}

void Controller::RemoveWheelHint(engine::GameObject* control) {
    if (!control || control->IsDestroying())
        return;
    if (auto* animator = control->GetComponent<engine::Animator>())
        engine::Destroy(animator);
    // The hint parts are found by position, so reordering the children of the wheel prefab changes
    // what is removed. Both are looked up before either is destroyed, so removing the first cannot
    // shift the index of the second.
    engine::Transform& t = control->transform();
    engine::Transform* hint2 = t.GetChild(2);
    engine::Transform* hint3 = t.GetChild(3);
    if (hint2)
        engine::Destroy(*hint2->gameObject());
    if (hint3)
        engine::Destroy(*hint3->gameObject());
}

// Rebuilds from nothing: every child goes, whatever mode made it. The loop walks its own copy of
// the child list, so destroying objects cannot disturb it.
void Controller::Initialize() {
    std::vector<engine::Transform*> children = transform()->children();
    for (engine::Transform* child : children)
        engine::Destroy(*child->gameObject());
    // Cleared before the prefab checks, so an early return for a missing prefab leaves null and
    // not the control just destroyed.
    perRuntime().controllerGameObject.reset();

    ILevelManager* lm = ILevelManager::Instance();
    // Every state except Idle counts as running, the end states included. With no level manager
    // the level counts as not yet started and the hint stays.
    bool running = lm && lm->CurrentState() != ILevelManager::State::Idle;

    switch (perRuntime().selectedControllerType) {
        case ControllerType::Swap: {
            Swap* prefab = swapPrefab.get();
            if (!prefab) {
                engine::Log::Error("Controller: swapPrefab is not set");
                return;
            }
            Swap* copy = engine::Instantiate(*prefab, transform());
            perRuntime().controllerGameObject = copy->gameObject();
            break;
        }
        case ControllerType::TapAndHold: {
            TapAndHold* prefab = tapAndHoldPrefab.get();
            if (!prefab) {
                engine::Log::Error("Controller: tapAndHoldPrefab is not set");
                return;
            }
            TapAndHold* copy = engine::Instantiate(*prefab, transform());
            perRuntime().controllerGameObject = copy->gameObject();
            if (running)
                copy->DisableTutorial();
            break;
        }
        case ControllerType::SteeringWheel: {
            engine::GameObject* prefab = steeringWheelPrefab.get();
            if (!prefab) {
                engine::Log::Error("Controller: steeringWheelPrefab is not set");
                return;
            }
            engine::GameObject* copy = engine::Instantiate(*prefab, transform());
            perRuntime().controllerGameObject = copy;
            if (running) {
                RemoveWheelHint(copy);
                break;
            }
            auto* trigger = copy->GetComponentInChildren<engine::EventTrigger>();
            if (!trigger) {
                engine::Log::Error(
                    "Controller: the steering wheel control has no EventTrigger for the first press");
                break;
            }
            trigger->AddEntry(engine::EventTriggerType::PointerDown);
            // The callback keeps the entry's index and not its address, because entries added
            // later may move the list's storage. It checks both the trigger and the index again
            // when it runs.
            std::size_t index = trigger->triggers.size() - 1;
            engine::Ref<engine::EventTrigger> triggerRef(trigger);
            // The first press sets the flag that CheckPlayerBeginControl polls; that routine, not
            // this callback, starts the level. The control is looked up at the time of the press.
            trigger->triggers[index].callback.AddListener(*this, [this, triggerRef, index] {
                isPlayerBeginControl = true;
                RemoveWheelHint(ControllerGameObject());
                // Runs once: the entry forgets its listeners.
                if (engine::EventTrigger* t = triggerRef.get(); t && index < t->triggers.size()) {
                    t->triggers[index].callback.RemoveAllListeners();
                }
            });
            break;
        }
    }
}

// Polls once a frame until the player first steers, then starts the level and ends. The mode is
// read again on each pass, so a switch while waiting is judged by the new mode's rule.
engine::Routine Controller::CheckPlayerBeginControl() {
    while (true) {
        bool begun = false;
        switch (perRuntime().selectedControllerType) {
            case ControllerType::SteeringWheel:
                begun = isPlayerBeginControl;
                break;
            case ControllerType::TapAndHold:
                begun = TapAndHold::Horizontal() != 0.0f;
                break;
            case ControllerType::Swap:
                // Looks for any finger that lands in this frame; where it lands does not matter,
                // as a drag may begin anywhere.
                for (int i = 0; i < engine::Input::touchCount(); ++i)
                    begun = begun || engine::Input::GetTouch(i).wentDown;
                break;
        }
        if (begun)
            break;
        co_await engine::Wait::NextFrame();
    }
    // The two-button control does not hide its own hint, so it is done here. The wheel's hint goes
    // in its press callback and the drag hint in Swap's own routine.
    if (perRuntime().selectedControllerType == ControllerType::TapAndHold) {
        if (engine::GameObject* control = ControllerGameObject()) {
            if (auto* tap = control->GetComponent<TapAndHold>())
                tap->DisableTutorial();
        }
    }
    if (ILevelManager* lm = ILevelManager::Instance()) {
        lm->SetCurrentState(ILevelManager::State::Playing);
    } else {
        engine::Log::Warning("Controller: first touch, but there is no LevelManager to start the level");
    }
}

}  // namespace Wrenfold::Brimstack::UI::Controllers
