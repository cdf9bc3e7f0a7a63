// Registration of the chase camera's component type, so that scene and template files can name it;
// the app and the tests call it at start-up.
#pragma once

// Registers CameraFollow by name (idempotent).
void RegisterCameraTypes();
