// Registration of the chase camera and car sound component types, so that scene and template files
// can name them; the app and the tests call it at start-up.
#pragma once

// Registers CameraFollow and CarSoundManager by name (idempotent).
void RegisterCameraSoundTypes();
