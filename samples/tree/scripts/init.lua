-- Start-up script of a sample mod: loads the menu and the first level.
local menu = require("ui.menu")
local level = require("levels.first")

function OnStart()
  menu.show("main")
  level.load({ difficulty = "normal", music = "sound/music/theme.ogg" })
end
