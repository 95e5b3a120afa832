// Rain: thin streaks falling at different speeds.
(declare init
  (set $numParticles 150)
  (set $relativeTime 1))
(declare particle
  (set $seed (wrap (* (sin (* (+ $particle 1) 78.233)) 43758.5453)))
  (set $x (- (* $seed 2) 1))
  (set $y (- (* (wrap (+ (* $time (+ 0.5 $seed)) (* $seed 7))) 2.2) 1.1))
  (set $xend (- $x 0.01))
  (set $yend (- $y 0.06))
  (set $style 2)
  (set $fade 0.3))
